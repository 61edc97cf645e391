#pragma once
// Whether a text can name a computer as the system's resolver takes one: an
// IPv4 or IPv6 address (the latter with or without brackets and with a
// zone), or a DNS name of at most 253 characters whose labels have 1 to 63
// characters of letters, digits, "-" and "_" (international names are
// taken in their ASCII form). Anything else would be sent nowhere, or
// somewhere the user did not mean.

#include <QString>
#include <QStringList>
#include <QStringView>

class kestHostName
{
public:
    static constexpr qsizetype kMaxLength = 253;
    static constexpr qsizetype kMaxLabel = 63;

    enum class Verdict
    {
        Valid,
        Empty,
        TooLong,      // over 253 characters
        BadLabel,     // an empty label or one over 63 characters
        BadCharacter, // a character no name holds (see Offending)
    };

    static Verdict Check(QStringView name, QChar* offending = nullptr);
    static bool IsValid(QStringView name) { return Check(name) == Verdict::Valid; }
    // The name as a message shows it: long ones cut with an ellipsis.
    static QString Shown(QStringView name);

    // A service's name is one DNS label: at most 63 bytes in UTF-8.
    static constexpr qsizetype kMaxServiceNameBytes = 63;
    // The computers among the names service discovery announced, in their
    // order, as the network browse lists them. Anyone on the local network
    // may announce any text, so a name is listed only when it can stand for
    // a computer in the tree and in a path: a workstation's name without
    // the address it carries in brackets, trimmed, not empty, no longer than
    // a service's name can be, without a path's separator and without a
    // control or formatting character (a line break, or a mark that turns
    // the text around, would show the user another name than the one
    // chosen). Each is listed once, compared case folded; at most limit.
    static QStringList FromAnnouncements(const QStringList& announced, qsizetype limit);
};
