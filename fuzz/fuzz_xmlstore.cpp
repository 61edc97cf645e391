// Every read of the positional value stream over arbitrary bytes, and the
// socket framing that brings those bytes in.
//
// Input: byte 0 chooses the path (odd: the bytes travel over a socket as they
// are, length word included; even: they become the loaded block directly);
// byte 1 is the number of operations, the next bytes choose them, the rest is
// the stream.

#include "protocol/XMLObj.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

#include "platform/CException.h"

#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class Nested : public XMLObj
{
public:
    int Write(XMLStore&) const override { return 0; }
    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        store.ReadInt("A");
        store.ReadString("B");
        return 1;
    }
};

void runOperations(XMLStore& store, const uint8_t* ops, size_t count)
{
    QStringList list;
    QByteArray block;
    Nested nested;
    for (size_t i = 0; i < count; ++i) {
        switch (ops[i] % 7) {
        case 0:
            store.ReadInt("I");
            break;
        case 1:
            store.ReadLong("L");
            break;
        case 2:
            store.ReadBool("B");
            break;
        case 3:
            store.ReadString("S");
            break;
        case 4:
            store.ReadArray("A", list);
            break;
        case 5:
            store.ReadBytes("D", 0, block);
            break;
        case 6:
            store.ReadObjPtr("O", &nested);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool overSocket = data[0] & 1;
    const size_t opCount = std::min<size_t>(data[1], size - 2);
    const uint8_t* ops = data + 2;
    const QByteArray body(reinterpret_cast<const char*>(ops + opCount), qsizetype(size - 2 - opCount));

    XMLStore store(XMLStore::modeRead);
    int pair[2] = {-1, -1};
    if (overSocket) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return 0;
        // Small inputs only: the whole body must fit the socket's buffer.
        const QByteArray sent = body.left(65536);
        if (!sent.isEmpty() && ::write(pair[1], sent.constData(), size_t(sent.size())) < 0)
            return 0;
        ::shutdown(pair[1], SHUT_WR);
        store.SetSocket(pair[0]);
    }
    try {
        if (overSocket) {
            if (store.Load())
                runOperations(store, ops, opCount);
        } else {
            store.AttachBytes(body);
            runOperations(store, ops, opCount);
        }
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
    } catch (CException* e) {
        e->Delete();
    }
    if (pair[0] >= 0) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
    return 0;
}
