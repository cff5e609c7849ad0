// A sink that keeps every event it is told, for tests of the units below the
// program, which tell their caller through events instead of printing.
#pragma once

#include <string>
#include <vector>

#include "base/events.h"

struct LoggedEvent {
    Event event;
    long n[6];
    std::string text;
};

class EventLog {
public:
    EventSink sink() { return EventSink{this, take}; }
    const std::vector<LoggedEvent>& events() const { return events_; }
    // The events that were told, in order, without their arguments.
    std::vector<Event> kinds() const {
        std::vector<Event> kinds;
        for (const LoggedEvent& e : events_) kinds.push_back(e.event);
        return kinds;
    }

private:
    static void take(void* context, Event event, const EventArgs& args) {
        LoggedEvent logged{event, {}, args.text != nullptr ? args.text : ""};
        for (int i = 0; i < 6; ++i) logged.n[i] = args.n[i];
        static_cast<EventLog*>(context)->events_.push_back(logged);
    }
    std::vector<LoggedEvent> events_;
};
