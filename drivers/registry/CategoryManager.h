// Tolvex::CategoryManager: what the ten category managers share. A manager is
// a process-wide VisaInstrument that finds the instruments of one category
// and creates the typed driver for one of them by its model text, through a
// Poco::DynamicFactory of the category's interface filled from the
// category's registration table.
//
// Use: take Instance(); bind to its discovery and completion events if
// wanted; Rescan; after the completion event, Get a driver by record or by
// index; open it and use it through the category interface; delete it. The
// driver belongs to the caller.
//
// Threads: take the first Instance() and call every Get and GetByIndex on the
// GUI thread (debug builds check it): the manager's events, and the driver's,
// deliver on the thread that created them. A Rescan while a scan runs is
// served after that scan's completion; ask for drivers only after a
// completion event.
//
// Registration runs when a scan completes, before the completion event is
// passed on: every row of the table is registered, its model string added to
// the model list once its class is registered (a row that fails, a string
// registered twice, is traced and left out), and the discovered list is
// narrowed to the records whose model text contains a registered string,
// ignoring case. Lookup is exact and case-sensitive, so a record can pass the
// narrowing and still have no driver (Poco::NotFoundException).
//
// Lifetime: a manager created by Instance() is deleted at process exit, the
// managers in the reverse order of their creation. Its exit handler is
// registered once the manager exists, so after the VISA layer it uses has
// been set up: the handler runs before that layer is torn down.
//
// Category: a struct giving Interface (the category's VisaScpi interface),
// kManagerName, kEmptyListMessage, kInvalidResourceMessage and Drivers()
// (the registration table).
#pragma once

#include "drivers/registry/DriverTable.h"
#include "drivers/registry/GuiThreadCheck.h"
#include "foundation/diagnostics/Exception.h"
#include "instrument/discovery/ResourceRecord.h"
#include "instrument/discovery/VisaInstrument.h"

#include <Poco/DynamicFactory.h>
#include <Poco/Exception.h>
#include <Poco/Mutex.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Tolvex {

namespace Registry {

// Moves the first record whose model equals the wanted one and whose serial
// number equals it too (when the wanted serial is not empty) to the front;
// the others keep their order. False when there is nothing to move.
bool MoveExactRecordFirst(std::vector<ResourceRecord>& records, const ResourceRecord& wanted);

void TraceRegistrationFailure(const char* manager, const std::string& model, const std::string& reason);
void TraceExitHandlerRefused(const char* manager);

} // namespace Registry

template <class Derived, class Category>
class CategoryManager : public VisaInstrument {
public:
    using Interface = typename Category::Interface;
    using Table = DriverTable<Interface>;

    // The process-wide manager, created on first use under the manager's own
    // mutex. Take it first on the GUI thread.
    static Derived& Instance();

    // A new, closed driver for the record: it holds the discovered records
    // whose model text contains the record's (ignoring case) and, when the
    // record has a serial number, whose serial number contains it; the record
    // that is exactly the requested one, if any, comes first, so that Open
    // opens it. Throws Tolvex::Exception with the empty-list message when
    // nothing of the category was discovered, Poco::NotFoundException with
    // the model text when no driver is registered for it exactly, and
    // Tolvex::Exception with the invalid-resource message when the record is
    // not among the discovered ones. GUI thread only.
    Interface* Get(const ResourceRecord& record);
    // Get of the discovered record at the index. An index outside the list
    // throws the invalid-resource message (an empty list the empty-list one).
    Interface* GetByIndex(std::uint32_t index);
    // A new driver for the model text, with no records;
    // Poco::NotFoundException with the text when none is registered for it.
    Interface* CreateDriver(const std::string& model);

    // The registered model strings, in registration order.
    const StringList& RegisteredModels() const { return driverModels; }

protected:
    // The table must outlive the manager.
    explicit CategoryManager(const Table& drivers) : drivers_(drivers) {}
    // The factory deletes the instantiators still registered, then the
    // VisaInstrument part closes the scanner and ends its threads.
    ~CategoryManager() override = default;

    void RegisterDrivers() override;
    void UnregisterDrivers() override;

private:
    Interface* Serve(const ResourceRecord& record, const std::vector<ResourceRecord>& discovered);

    static Poco::FastMutex& CreationMutex();
    static void DeleteAtExit();

    // Under CreationMutex.
    inline static Derived* instance_ = nullptr;

    const Table& drivers_;
    Poco::DynamicFactory<Interface> factory_;
};

// ---- Implementation ----------------------------------------------------------

template <class Derived, class Category>
Poco::FastMutex& CategoryManager<Derived, Category>::CreationMutex()
{
    // Constructed before the exit handler is registered, so destroyed after it ran.
    static Poco::FastMutex mutex;
    return mutex;
}

template <class Derived, class Category>
Derived& CategoryManager<Derived, Category>::Instance()
{
    Poco::FastMutex::ScopedLock lock(CreationMutex());
    if (instance_ == nullptr) {
        ExpectGuiThread(Category::kManagerName, "Instance");
        instance_ = new Derived;
        // Registered now, not at static initialisation: the manager's session
        // has set up the VISA layer by this point, and exit handlers run in
        // the reverse order of their registration interleaved with the
        // destruction of statics, so the layer outlives the manager.
        if (std::atexit(&CategoryManager::DeleteAtExit) != 0)
            Registry::TraceExitHandlerRefused(Category::kManagerName);
    }
    return *instance_;
}

template <class Derived, class Category>
void CategoryManager<Derived, Category>::DeleteAtExit()
{
    Poco::FastMutex::ScopedLock lock(CreationMutex());
    delete instance_;
    instance_ = nullptr;
}

template <class Derived, class Category>
void CategoryManager<Derived, Category>::RegisterDrivers()
{
    for (const auto& row : drivers_) {
        try {
            factory_.registerClass(row.model, row.newInstantiator());
        } catch (const Poco::Exception& e) {
            // The row stays out of the model list, so the next Rescan does not
            // try to unregister what never registered.
            Registry::TraceRegistrationFailure(Category::kManagerName, row.model, e.displayText());
            continue;
        }
        driverModels.Add(row.model);
    }
    Scanner().FilterByModels(driverModels, std::string());
}

template <class Derived, class Category>
void CategoryManager<Derived, Category>::UnregisterDrivers()
{
    for (const std::string& model : driverModels)
        factory_.unregisterClass(model);
}

template <class Derived, class Category>
typename Category::Interface* CategoryManager<Derived, Category>::Get(const ResourceRecord& record)
{
    ExpectGuiThread(Category::kManagerName, "Get");
    const std::vector<ResourceRecord> discovered = Scanner().Resources();
    if (discovered.empty())
        throw Exception(Category::kEmptyListMessage);
    return Serve(record, discovered);
}

template <class Derived, class Category>
typename Category::Interface* CategoryManager<Derived, Category>::GetByIndex(std::uint32_t index)
{
    ExpectGuiThread(Category::kManagerName, "GetByIndex");
    const std::vector<ResourceRecord> discovered = Scanner().Resources();
    if (discovered.empty())
        throw Exception(Category::kEmptyListMessage);
    if (index >= discovered.size())
        throw Exception(Category::kInvalidResourceMessage);
    return Serve(discovered[index], discovered);
}

template <class Derived, class Category>
typename Category::Interface* CategoryManager<Derived, Category>::CreateDriver(const std::string& model)
{
    return factory_.createInstance(model);
}

template <class Derived, class Category>
typename Category::Interface* CategoryManager<Derived, Category>::Serve(
    const ResourceRecord& record, const std::vector<ResourceRecord>& discovered)
{
    // The factory's lock covers the lookup and the construction only.
    std::unique_ptr<Interface> driver(factory_.createInstance(record.model));
    driver->SetResources(discovered);
    driver->SelectRecord(record);
    std::vector<ResourceRecord> kept = driver->Resources();
    if (kept.empty()) {
        driver.reset();
        throw Exception(Category::kInvalidResourceMessage);
    }
    // "CPDL-100A" contains "PDL-100A" and serial "123" contains "12": without
    // this the driver for PDL-100A #12 could open the CPDL-100A #123.
    if (Registry::MoveExactRecordFirst(kept, record))
        driver->SetResources(kept);
    return driver.release();
}

} // namespace Tolvex
