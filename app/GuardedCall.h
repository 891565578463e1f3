// The edge of a slot or of an event callback: an exception must not leave
// one, since Qt's event loop and the event dispatch above it can't take it.
#pragma once

#include <exception>

// Runs body. An exception it throws is handed to report, with its text, or
// with null when it is no std::exception, and goes no further; recover then
// runs with the same argument, to put back what the body left half done.
// What report and recover throw themselves passes through.
template <class Body, class Report, class Recover>
void RunGuarded(Body&& body, Report&& report, Recover&& recover)
{
    try {
        body();
    } catch (const std::exception& error) {
        report(error.what());
        recover(error.what());
    } catch (...) {
        report(nullptr);
        recover(nullptr);
    }
}

template <class Body, class Report>
void RunGuarded(Body&& body, Report&& report)
{
    RunGuarded(body, report, [](const char*) {});
}
