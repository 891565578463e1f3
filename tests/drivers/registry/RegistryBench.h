// The registry tests' simulated bench: GPIB instruments of every category
// (an RF generator with a low-frequency output among them, and delay lines
// whose identity carries the range options behind the model), an instrument
// of no category, and a manager made of any category with a table of the
// tests' own drivers.
#pragma once

#include "drivers/registry/CategoryManager.h"
#include "foundation/events/Event.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/session/VisaScpi.h"
#include "tests/support/SimBenchFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace RegistryTest {

// A category's manager over a table the test gives; created directly, so
// every test has a fresh one.
template <class Category>
class TestManager : public Tolvex::CategoryManager<TestManager<Category>, Category> {
public:
    explicit TestManager(const Tolvex::DriverTable<typename Category::Interface>& table)
        : Tolvex::CategoryManager<TestManager<Category>, Category>(table)
    {
    }

    void OnCompleted(Tolvex::ProcessCompletionEvent&) { ++completions; }

    int completions = 0;
};

struct BenchInstrument {
    std::string descriptor;
    std::string identity;
};

inline std::vector<BenchInstrument> EveryCategory()
{
    return {
        {"GPIB0::1::INSTR", "Agilent Technologies,33220A,MY44000001,2.02"},
        {"GPIB0::2::INSTR", "Agilent,US38440101,ESG-4000A,B.03.50"}, // RF and LF outputs
        {"GPIB0::3::INSTR", "HEWLETT-PACKARD,34401A,0,11-5-2"},
        {"GPIB0::4::INSTR", "HEWLETT-PACKARD,53131A,0,4613"},
        {"GPIB0::5::INSTR", "Acme Attenuators,DAT64L,A17,1.0"},
        {"GPIB0::6::INSTR", "Agilent Technologies,U2004A,MY50000006,A1.03"},
        {"GPIB0::7::INSTR", "HEWLETT-PACKARD,34970A,0,13-2-2"},
        {"GPIB0::8::INSTR", "Agilent Technologies,N9320B,CN0000008,A.01"},
        {"GPIB0::9::INSTR", "Acme Switching,EX7204L,S9,1.0"},
        // Found before the PDL-100A #12, whose model and serial its own contain.
        {"GPIB0::10::INSTR", "Colby Instruments,CPDL-100A-1NS,123,2.1"},
        {"GPIB0::11::INSTR", "Colby Instruments,PDL-100A-625PS,12,2.1"},
        {"GPIB0::12::INSTR", "Colby Instruments,PDL 10A-X,7,1.0"},
        {"GPIB0::13::INSTR", "ACME,STUB,1,1.0"}, // of no category
    };
}

class RegistryBench : public TestSupport::SimBenchFixture {
protected:
    void SetUp() override
    {
        SimBenchFixture::SetUp();
        Tolvex::VisaScpi::ClearCache();
        LoadInstruments(EveryCategory());
    }
    void TearDown() override
    {
        Tolvex::VisaScpi::ClearCache();
        SimBenchFixture::TearDown();
    }

    // Replaces the bench's instruments; the sessions already open stay open.
    void LoadInstruments(const std::vector<BenchInstrument>& instruments)
    {
        std::string resources;
        for (const BenchInstrument& i : instruments)
            resources += std::string(resources.empty() ? "" : ",") + R"({"descriptor": ")" + i.descriptor +
                         R"(", "instrument": {"identity": ")" + i.identity + R"("}})";
        Bench(R"({"resources": [)" + resources + "]}");
    }

    // Rescans the manager and pumps until its completion event arrived.
    template <class Manager>
    static void Scan(Manager& manager, const std::string& expression = "(GPIB)?*INSTR")
    {
        manager.ScanCompletionEvent.Connect(&manager, &Manager::OnCompleted);
        const int before = manager.completions;
        manager.Rescan(expression);
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return manager.completions > before; })) << "no scan completion";
    }

    // The discovered record of a model, as the manager's list has it.
    template <class Manager>
    static ResourceRecord Discovered(Manager& manager, const std::string& model)
    {
        for (const ResourceRecord& record : manager.Scanner().Resources())
            if (record.model == model)
                return record;
        ADD_FAILURE() << model << " not discovered";
        return ResourceRecord();
    }
};

inline std::vector<std::string> ModelsOf(const std::vector<ResourceRecord>& records)
{
    std::vector<std::string> models;
    for (const ResourceRecord& r : records)
        models.push_back(r.model + " #" + r.serialNumber);
    return models;
}

inline std::vector<std::string> Strings(const Tolvex::StringList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace RegistryTest
