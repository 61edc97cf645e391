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

    // The computers among the names service discovery announced, in their
    // order, as the network browse lists them: a workstation's name without
    // the address it carries in brackets, trimmed, each once (compared case
    // folded). Anyone on the local network may announce any text, so a name
    // is listed exactly when Check takes it, and what the user picks is then
    // never refused. The distinct names Check refuses are counted in
    // `refused`, the acceptable ones past the first `limit` in `leftOut`.
    static QStringList FromAnnouncements(const QStringList& announced, qsizetype limit,
                                         int* refused = nullptr, int* leftOut = nullptr);
};
