// The progress message of fnAviMaker and fnAviBrow: an event of type QEvent::User plus the
// caller's message number, sent to the caller's window object and handled before the library
// goes on. It carries the percentage done (-1 when the file tells no length) and 100.
#pragma once

#include <QEvent>

namespace TaloHelp {

class THelpProgressEvent : public QEvent {
public:
    THelpProgressEvent(int message, int percent, int total)
        : QEvent(Type(QEvent::User + message)), Percent(percent), Total(total) {}
    const int Percent;
    const int Total;
};

} // namespace TaloHelp
