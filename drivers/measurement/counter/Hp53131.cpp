/*
 * Keeps a counter's set-up in members and turns it into SCPI text. The two name lists filled by
 * the constructor are both what callers index and what Configure and OnServiceRequest splice into
 * commands, so a name's spelling and position matter alike. Measure arms through a short-lived
 * ServiceRequestMeasurement; the counter's request later enters at OnServiceRequest, which builds
 * another one to fetch and raise the value. The fetch query is made from function_ at that moment,
 * so the function has to stay as configured until the value has arrived.
 */
#include "drivers/measurement/counter/Hp53131.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace Tolvex {

namespace {

// A fresh text stream for one command: classic locale, default notation.
class Command {
public:
    // With a user's locale, a decimal comma or digit grouping would put commas into numbers, and
    // SCPI reads a comma as the end of a parameter.
    Command() { text_.imbue(std::locale::classic()); }
    template <class T>
    Command& operator<<(const T& value)
    {
        text_ << value;
        return *this;
    }
    // Counts significant digits and holds for the numbers that follow in the same command:
    // 123456789 is written in full with 15, but as 1.23457e+08 with 6.
    Command& Precision(int digits)
    {
        text_.precision(digits);
        return *this;
    }
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
};

// The options "*OPT?" lists that add an input channel.
bool IsChannelOption(const std::string& option)
{
    // Looks for the code anywhere in the option's text, and returns at the first match so that one
    // option never counts as two channels.
    for (const char* code : {"030", "050", "106", "115"})
        if (option.find(code) != std::string::npos)
            return true;
    return false;
}

bool IsTwoChannelFunction(std::int32_t function)
{
    return function == Hp53131::FunctionTimeInterval || function == Hp53131::FunctionPhase ||
           function == Hp53131::FunctionRatio;
}

// Immediate and external stops have no argument, so Configure leaves armStopValue_ unsent for
// them.
bool StopSourceTakesValue(std::int32_t source)
{
    return source == Hp53131::ArmTimer || source == Hp53131::ArmDigits;
}

} // namespace

Hp53131::Hp53131()
{
    // The order must match FunctionIndex, whose values are used as positions: "FREQ:RATio" is
    // entry 4, FunctionRatio. A name inserted in the middle would shift the later ones. The arm
    // sources below depend on ArmSourceIndex in the same way.
    for (const char* name : {"FREQuency", "PERiod", "TINTerval", "PHASe", "FREQ:RATio", "TOTalize"})
        functionNames_.Add(name);
    for (const char* name : {"IMMediate", "EXTernal", "TIMer", "DIGits"})
        armSourceNames_.Add(name);
    ServiceRequestEvent.Connect(this, &Hp53131::OnServiceRequest);
}

Hp53131::~Hp53131()
{
    BeginDestruction();
    // The session's service-request callback runs on the library's thread
    // and calls into this object: closing waits for it and ends it before
    // this object's part is gone.
    Close();
}

// The helper holds only references to this session and its mutex, so a new one for each call loses
// nothing between arming and fetching.
ServiceRequestMeasurement Hp53131::Measurement()
{
    return ServiceRequestMeasurement(*this, InstrumentMutex());
}

void Hp53131::Open()
{
    // A failed open is not tested for: the steps below then find the
    // session closed, and send and count nothing.
    VisaScpi::Open();
    // Both start afresh, so that reopening does not count the same channels again. A matching
    // model with one channel option ends at 1 + 1 + 1 = 3.
    channelCount_ = 1;
    options_.Clear();
    if (SelectedResource().model.find("53") != std::string::npos)
        ++channelCount_;
    options_.Tokenize(Query("*OPT?"), ",");
    for (const std::string& option : options_)
        if (IsChannelOption(option))
            ++channelCount_;
    Initialize();
    // Sent after Initialize, whose reset could undo them. In "*DDT", "#15" heads an IEEE 488.2
    // block: one length digit, giving five bytes, "FETC?"; other text there needs another length.
    // The last command stops continuous triggering, so the counter idles until Measure sends
    // "INIT".
    for (const char* command :
         {"*DDT #15FETC?", ":DIAGnostic:CALibration:INTerpolator:AUTO OFF", ":HCOPy:CONTinuous OFF",
          ":SENSe:ROSCillator:EXTernal:CHECk OFF", ":CALCulate:MATH:STATe OFF", ":CALCulate2:LIMit:STATe OFF",
          ":CALCulate3:AVERage:STATe OFF", ":FORMat:DATA ASCii", ":INITiate:CONTinuous OFF"})
        Write(command);
}

void Hp53131::Initialize()
{
    Reset();
    Clear();
    // An IEEE 488.2 reset leaves the enable registers as they were, so they are zeroed explicitly;
    // Arm later sets just the bits it needs.
    ServiceRequestEnableRegister.Assign(0);
    EventStatusEnableRegister.Assign(0);
    Preset();
}

void Hp53131::Configure()
{
    // Stored channels are zero-based and the commands one-based: the initial 0 and 1 become 1 and
    // 2. The second is widened first, so that adding 1 to the largest 32-bit value can't overflow.
    const std::uint32_t n = channel_ + 1;
    const std::int64_t m = static_cast<std::int64_t>(secondChannel_) + 1;
    // The indexes need no check here: their initial values lie in the lists and the setters refuse
    // others through InList.
    const std::string function = functionNames_.At(static_cast<std::uint64_t>(function_));
    const std::string stopSource = armSourceNames_.At(static_cast<std::uint64_t>(armStopSource_));

    Write((Command() << ":ROSC:SOUR " << (externalReference_ ? "EXT" : "INT")).Text());
    Write((Command() << ":SENSe:FREQuency:EXPected" << n << ":AUTO " << (autoExpectedValue_ ? "ON" : "OFF")).Text());
    Write((Command() << "INP" << n << ":IMP " << (fiftyOhmInput_ ? "50" : "1M")).Text());
    Write((Command().Precision(6) << "EVENT" << n << ":LEVEL " << triggerLevel_).Text());
    Write((Command() << ":DISP:ENAB " << (displayEnabled_ ? "ON" : "OFF")).Text());

    Command scalar;
    scalar.Precision(15) << ":CONF:SCALar:" << function;
    // A stored 0 means the counter's own default and goes out as DEF, here and for the resolution
    // below; a real expected value of 0 can't be expressed.
    if (expectedValue_ == 0)
        scalar << " DEF";
    else
        scalar << ' ' << expectedValue_;
    if (resolution_ == 0)
        scalar << ", DEF";
    else
        scalar << ',' << resolution_;
    scalar << " (@" << n << ')';
    if (IsTwoChannelFunction(function_))
        scalar << ", (@" << m << ')';
    Write(scalar.Text());

    Write((Command() << ":SENSe:" << function << ":ARM:STARt:SOURce "
                     << armSourceNames_.At(static_cast<std::uint64_t>(armStartSource_)))
              .Text());
    // The source goes first, then its value under the source's own name. The initial set-up gives
    // ":SENSe:FREQuency:ARM:STOP:SOURce TIMer" and ":SENSe:FREQuency:ARM:STOP:TIMer 0.1".
    Write((Command() << ":SENSe:" << function << ":ARM:STOP:SOURce " << stopSource).Text());
    if (StopSourceTakesValue(armStopSource_))
        Write((Command().Precision(15) << ":SENSe:" << function << ":ARM:STOP:" << stopSource << ' ' << armStopValue_)
                  .Text());
}

void Hp53131::Measure()
{
    Measurement().Arm("INIT");
}

void Hp53131::OnServiceRequest(ProcessCompletionEvent&)
{
    // Frequency, for example, is fetched with "FETCH:FREQuency?".
    const std::string function = functionNames_.At(static_cast<std::uint64_t>(function_));
    Measurement().Complete(function.empty() ? "FETCH?" : "FETCH:" + function + "?");
}

std::int32_t Hp53131::ChannelCount()
{
    return channelCount_;
}

std::uint32_t Hp53131::SetChannel(std::uint32_t channel)
{
    channel_ = std::min(channel, static_cast<std::uint32_t>(channelCount_));
    return channel_;
}

std::uint32_t Hp53131::Channel()
{
    return channel_;
}

void Hp53131::SetSecondChannel(std::int32_t channel)
{
    secondChannel_ = channel;
}

std::int32_t Hp53131::SecondChannel()
{
    return secondChannel_;
}

// Stored only; 0 makes Configure send DEF.
void Hp53131::SetResolution(double resolution)
{
    resolution_ = resolution;
}

double Hp53131::Resolution()
{
    return resolution_;
}

void Hp53131::SetExpectedValue(double value)
{
    expectedValue_ = value;
}

double Hp53131::ExpectedValue()
{
    return expectedValue_;
}

void Hp53131::SetTriggerLevel(double level)
{
    triggerLevel_ = level;
}

double Hp53131::TriggerLevel()
{
    return triggerLevel_;
}

void Hp53131::SetExternalReference(bool external)
{
    externalReference_ = external;
}

bool Hp53131::ExternalReference()
{
    return externalReference_;
}

void Hp53131::SetDisplayEnabled(bool on)
{
    displayEnabled_ = on;
}

bool Hp53131::DisplayEnabled()
{
    return displayEnabled_;
}

bool Hp53131::InList(const StringList& names, std::int32_t index, const char* setter)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. With
    // six functions, index 5 passes and 6 is refused.
    if (index >= 0 && static_cast<std::uint64_t>(index) < names.Count())
        return true;
    std::ostringstream why;
    why << "Hp53131::" << setter << ": index " << index << " names no entry of its " << names.Count()
        << "; the previous one is kept";
    GetTrace().Write(why.str());
    return false;
}

void Hp53131::SetFunction(std::int32_t index)
{
    if (InList(functionNames_, index, "SetFunction"))
        function_ = index;
}

std::int32_t Hp53131::Function()
{
    return function_;
}

const StringList& Hp53131::FunctionNames()
{
    return functionNames_;
}

void Hp53131::SetArmStartSource(std::int32_t index)
{
    if (InList(armSourceNames_, index, "SetArmStartSource"))
        armStartSource_ = index;
}

std::int32_t Hp53131::ArmStartSource()
{
    return armStartSource_;
}

void Hp53131::SetArmStopSource(std::int32_t index, double value)
{
    // Returns before either assignment, because Configure sends source and value as a pair.
    if (!InList(armSourceNames_, index, "SetArmStopSource"))
        return;
    armStopSource_ = index;
    armStopValue_ = value;
}

std::int32_t Hp53131::ArmStopSource()
{
    return armStopSource_;
}

const StringList& Hp53131::ArmSourceNames()
{
    return armSourceNames_;
}

void Hp53131::SetFiftyOhmInput(bool on)
{
    fiftyOhmInput_ = on;
}

bool Hp53131::FiftyOhmInput()
{
    return fiftyOhmInput_;
}

// Separate from expectedValue_: Configure sends this switch and the expected value alike,
// whichever way the switch is set.
void Hp53131::SetAutoExpectedValue(bool on)
{
    autoExpectedValue_ = on;
}

bool Hp53131::AutoExpectedValue()
{
    return autoExpectedValue_;
}

} // namespace Tolvex
