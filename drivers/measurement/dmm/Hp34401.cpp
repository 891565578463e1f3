/*
 * Turns multimeter settings into SCPI text and the meter's answers back into codes, with one table
 * indexed by function code serving both directions. Setters write at once and getters query, so no
 * setting is cached here. A measurement takes two steps: Initiate arms it, and the service request
 * that follows leads to OnServiceRequest, which fetches the value. Aperture and integration time
 * depend on the configured function, so their methods query the configuration first and hold the
 * instrument mutex across both exchanges.
 */
#include "drivers/measurement/dmm/Hp34401.h"

#include "foundation/text/StringList.h"
#include "foundation/text/StringUtils.h"
#include "instrument/scpi/ScpiBoolean.h"

#include <cstddef>
#include <sstream>

namespace Tolvex {

namespace {

// The texts of each function code, indexed by the code.
struct FunctionTexts {
    const char* configureWord; // written after "CONF:"
    const char* answerWord;    // the first word of the "CONF?" answer
    const char* nplcHeader;    // its integration-time command
};

// The row order must match DvmFunction, because a row's index is its function code: DvmPeriod is 8
// and row 8 is PER. Frequency, period, continuity and diode use the DC voltage integration-time
// header.
const FunctionTexts kFunctions[] = {
    {"VOLT:DC", "VOLT", "VOLT:DC:NPLC"},
    {"VOLT:DC:RAT", "VOLT:RAT", "VOLT:DC:NPLC"},
    {"VOLT:AC", "VOLT:AC", "VOLT:AC:NPLC"},
    {"CURR:DC", "CURR", "CURR:DC:NPLC"},
    {"CURR:AC", "CURR:AC", "CURR:AC:NPLC"},
    {"RES", "RES", "RES:NPLC"},
    {"FRES", "FRES", "FRES:NPLC"},
    {"FREQ", "FREQ", "VOLT:DC:NPLC"},
    {"PER", "PER", "VOLT:DC:NPLC"},
    {"CONT", "CONT", "VOLT:DC:NPLC"},
    {"DIOD", "DIOD", "VOLT:DC:NPLC"},
};
constexpr std::int32_t kFunctionCount = static_cast<std::int32_t>(sizeof(kFunctions) / sizeof(kFunctions[0]));

// Gives null for codes outside 0 to 10, so a caller must test the result before reading a text.
const FunctionTexts* TextsOf(std::int32_t function)
{
    return function >= 0 && function < kFunctionCount ? &kFunctions[function] : nullptr;
}

std::string NplcHeaderOf(std::int32_t function)
{
    const FunctionTexts* texts = TextsOf(function);
    return texts != nullptr ? texts->nplcHeader : "VOLT:DC:NPLC";
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// An answer with neither word in it, a plain number or an empty text included, reads as DvmFixed.
std::int32_t ChoiceOf(const std::string& answer)
{
    if (Contains(answer, "MIN"))
        return DvmMinimum;
    if (Contains(answer, "MAX"))
        return DvmMaximum;
    return DvmFixed;
}

} // namespace

Hp34401::Hp34401()
{
    ServiceRequestEvent.Connect(this, &Hp34401::OnServiceRequest);
}

Hp34401::~Hp34401()
{
    BeginDestruction();
    // The session's service-request callback runs on the library's thread
    // and calls into this object: closing waits for it and ends it before
    // this object's part is gone.
    Close();
}

ServiceRequestMeasurement Hp34401::Measurement()
{
    // A new helper is made for each call, so the object that arms is gone before the one that
    // completes exists; nothing can be carried over in the helper itself.
    return ServiceRequestMeasurement(*this, InstrumentMutex());
}

void Hp34401::Initiate()
{
    Measurement().Arm("INIT");
}

// Connected in the constructor; completes what Initiate armed. The event argument is not needed,
// as the value comes from the fetch query.
void Hp34401::OnServiceRequest(ProcessCompletionEvent&)
{
    Measurement().Complete("FETCh?");
}

void Hp34401::SetTriggerSource(std::int32_t source)
{
    switch (source) {
    case TriggerImmediate:
        Write("TRIG:SOUR IMM");
        break;
    case TriggerExternal:
        Write("TRIG:SOUR EXT");
        break;
    case TriggerBus:
        Write("TRIG:SOUR BUS");
        break;
    default:
        break;
    }
}

std::int32_t Hp34401::TriggerSource()
{
    const std::string answer = QueryValue("TRIG:SOUR?");
    if (Contains(answer, "BUS"))
        return TriggerBus;
    if (Contains(answer, "IMM"))
        return TriggerImmediate;
    return TriggerExternal;
}

void Hp34401::ConfigureMeasurement(const DvmConfiguration& configuration)
{
    // Function 0 with the default texts gives "CONF:VOLT:DC DEF,DEF"; function 9 gives only
    // "CONF:CONT".
    std::ostringstream command;
    command << "CONF:";
    if (const FunctionTexts* texts = TextsOf(configuration.function))
        command << texts->configureWord;
    // Continuity and diode tests have a fixed range.
    if (configuration.function <= DvmPeriod)
        command << ' ' << configuration.range << ',' << configuration.resolution;
    Write(command.str());
}

DvmConfiguration Hp34401::MeasurementConfiguration()
{
    // The meter answers e.g. "VOLT +1.000000E+01,+3.000000E-06" in quotes.
    StringList pieces;
    // Quotes go first, or they would stick to the function word and the last number. The example
    // then splits into VOLT, the range +1.000000E+01 and the resolution +3.000000E-06.
    pieces.Tokenize(UnquoteString(QueryValue("CONF?"), '"'), " ,");
    DvmConfiguration configuration;
    const std::string word = pieces.At(0);
    for (std::int32_t function = 0; function < kFunctionCount; ++function) {
        // Whole words are compared, since VOLT is also the start of VOLT:RAT and VOLT:AC. Without
        // a match the function keeps its default, 0.
        if (word == kFunctions[function].answerWord) {
            configuration.function = function;
            break;
        }
    }
    // A short answer leaves them empty: At never reads past the list.
    configuration.range = pieces.At(1);
    configuration.resolution = pieces.At(2);
    return configuration;
}

void Hp34401::SetAutoImpedance(bool on)
{
    Write(std::string("INP:IMP:AUTO ") + (on ? "ON" : "OFF"));
}

bool Hp34401::AutoImpedance()
{
    return IsOnAnswer(QueryValue("INP:IMP:AUTO?"));
}

void Hp34401::SetAutoZero(bool on)
{
    Write(std::string("SENS:ZERO:AUTO ") + (on ? "ON" : "OFF"));
}

bool Hp34401::AutoZero()
{
    return IsOnAnswer(QueryValue("SENS:ZERO:AUTO?"));
}

void Hp34401::SetDetectorBandwidth(std::int32_t choice)
{
    // Indexed by DvmChoice, so the range test must come before the lookup; choice 2 writes
    // "SENS:DET:BAND 20".
    static const char* const kValues[] = {"MIN", "MAX", "20"};
    if (choice >= DvmMinimum && choice <= DvmFixed)
        Write(std::string("SENS:DET:BAND ") + kValues[choice]);
}

std::int32_t Hp34401::DetectorBandwidth()
{
    return ChoiceOf(QueryValue("SENS:DET:BAND?"));
}

void Hp34401::SetAperture(std::int32_t choice)
{
    // The leading space separates the value from the header: period with choice 2 gives
    // "SENS:PER:APER .1".
    static const char* const kValues[] = {" MIN", " MAX", " .1"};
    // The function must not change between the two steps.
    MutexLock lock(InstrumentMutex());
    const std::int32_t function = MeasurementConfiguration().function;
    if ((function != DvmFrequency && function != DvmPeriod) || choice < DvmMinimum || choice > DvmFixed)
        return;
    Write(std::string("SENS:") + (function == DvmFrequency ? "FREQ:APER" : "PER:APER") + kValues[choice]);
}

std::int32_t Hp34401::Aperture()
{
    MutexLock lock(InstrumentMutex());
    const std::int32_t function = MeasurementConfiguration().function;
    // Unlike SetAperture, this does not stop for other functions: whatever is not period is asked
    // with the frequency header.
    return ChoiceOf(QueryValue(function == DvmPeriod ? "SENS:PER:APER?" : "SENS:FREQ:APER?"));
}

void Hp34401::SetIntegrationTime(std::int32_t choice)
{
    MutexLock lock(InstrumentMutex());
    const std::int32_t function = MeasurementConfiguration().function;
    // Resistance with DvmMaximum gives "SENS:RES:NPLC MAX"; a choice outside DvmChoice is not
    // refused but sent as 10.
    const char* value = choice == DvmMinimum ? " MIN" : choice == DvmMaximum ? " MAX" : " 10";
    Write("SENS:" + NplcHeaderOf(function) + value);
}

std::int32_t Hp34401::IntegrationTime()
{
    MutexLock lock(InstrumentMutex());
    const std::int32_t function = MeasurementConfiguration().function;
    return ChoiceOf(QueryValue("SENS:" + NplcHeaderOf(function) + "?"));
}

} // namespace Tolvex
