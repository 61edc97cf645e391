#pragma once
// What one connection to the test vault carried, kept for the test to read
// once the connection has ended.

#include "testvault/TestVaultFault.h"
#include "testvault/TestVaultHeader.h"

#include <QByteArray>
#include <QString>

struct TestVaultRecord
{
    TestVaultPort Port = TestVaultPort::Request;
    // The order in which the server accepted the connection, over all ports;
    // records themselves are listed as their connections end.
    qint64 Sequence = 0;
    // Every byte the client sent, and every byte the server sent back.
    QByteArray Received;
    QByteArray Sent;
    // The header as read (request and admin ports); HeaderRead says whether
    // it arrived whole.
    TestVaultHeader Header;
    bool HeaderRead = false;
    // The command word of the data port.
    qint32 Command = 0;
    // The result the server answered (result word or Err), when it got so far.
    qint32 Result = 0;
    // Why the connection ended early, empty when it ran to its end.
    QString Note;
};
