#pragma once
// TCP sockets with the few behaviours the protocol depends on: connects that
// give up after a time-out, TCP_NODELAY, sends that never raise SIGPIPE,
// receives that never wait for ever, and the abortive close. A connected
// socket stays non-blocking; every wait is the layer's own poll.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
// The "would block" error a non-blocking receive reports.
constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;

class Socket
{
public:
    // The error of the last failed call on this thread (an errno value).
    static int LastError();

    // A dotted address, else the first IPv4 address of the host name, as
    // LookUpIPv4 finds it within the time a connect is given.
    static bool ResolveIPv4(const QString& host, quint32* addressNetworkOrder);

    // A fresh non-blocking socket connected within the time-out, with
    // TCP_NODELAY set, or INVALID_SOCKET. A refused or timed-out connect is
    // never a connection. The first bytes, when given, are handed to the
    // socket the moment the connection stands, in one send that never
    // waits; *handed says how many went, and the caller sends the rest.
    // Where the thread's wait calls its window, a connect still under way
    // when the window is due (10 ms at the least) is finished on a worker,
    // which makes that send while the window runs: a connection never sits
    // silent while a call of the window holds the thread. A request given
    // up before its connection stood sends nothing.
    static SOCKET Connect(const QString& host, quint16 port, int timeoutMs);
    static SOCKET ConnectAddress(quint32 addressNetworkOrder, quint16 port, int timeoutMs,
                                 const QByteArray& firstBytes = QByteArray(), qint64* handed = nullptr);

    // One send call; returns the bytes sent or SOCKET_ERROR.
    static int Send(SOCKET s, const void* data, int length);
    // One send call of two parts as if they were one buffer (a header and
    // the start of its body go out together); the bytes sent or SOCKET_ERROR.
    static int SendParts(SOCKET s, const void* first, int firstLength, const void* second, int secondLength);
    // Sends every byte; false as soon as a send fails.
    static bool SendAll(SOCKET s, const void* data, qint64 length);
    static bool SendAllParts(SOCKET s, const void* first, qint64 firstLength, const void* second,
                             qint64 secondLength);

    // One receive call; returns the bytes received, 0 when the peer closed, or
    // SOCKET_ERROR. A peer that sends nothing for the receive time-out fails
    // the call with ETIMEDOUT, so no exchange hangs for ever. Past the
    // exchange deadline it still takes the bytes that had arrived when a
    // receive first found it passed, and the peer's end, and no more.
    static int Recv(SOCKET s, void* buffer, int length);

    // Waits, as a receive does (the thread's waiter or hook, the deadlines),
    // until length bytes are there to read or the peer has closed, and copies
    // what is there without taking it. Returns the bytes there (fewer than
    // length only when the peer closed), or SOCKET_ERROR.
    static int Peek(SOCKET s, void* buffer, int length);

    // Closes at once with a reset (linger on, zero seconds): the client never
    // waits for the server to close.
    static void HardClose(SOCKET s);

    // Whether the peer has ended the connection already (closed its side or
    // reset it), asked without waiting and without taking anything: a
    // server that did so is done with whatever it was sent on it. Judged by
    // the first end any call on the socket met: a connection the network
    // lost (the kernel gave up, ETIMEDOUT) reads as closed afterwards, and
    // was still not ended by the peer.
    static bool PeerEnded(SOCKET s);
    // The first end a call on one of the layer's sockets met: 0 for the
    // peer's orderly close, else the error that ended the connection. The
    // layer's receives and sends note theirs; a later end never replaces
    // the first. Sockets the layer did not connect are not followed.
    static void NoteConnectionEnd(SOCKET s, int error);
    static bool FirstConnectionEnd(SOCKET s, int* error);

    static bool SetNoDelay(SOCKET s);
    // Arms the abortive close now; HardClose then does not arm it again.
    static bool SetAbortiveClose(SOCKET s);

    // Process-wide; ten minutes unless a caller (a test) chooses otherwise.
    static void SetReceiveTimeout(int milliseconds);
    static int ReceiveTimeout();

    // The whole time one exchange may take once its connection stands,
    // however the peer spreads its bytes (process-wide, from the client's
    // settings); only the transfer of a file's bytes, which ExtendExchange
    // keeps going, is bounded by the time in which no block moved instead,
    // and the answer to an upload is given more room (FollowedSendEnds).
    static void SetExchangeTimeout(int milliseconds);
    static int ExchangeTimeout();
    // Starts the socket's exchange clock: every later wait on it, to receive
    // or to send, ends at the latest ExchangeTimeout() from now (or from the
    // last ExtendExchange).
    static void StartExchange(SOCKET s);
    // Pushes the socket's exchange deadline out to ExchangeTimeout() from
    // now. The transfer of a file's bytes calls it for each whole block it
    // moves, so the transfer fails only when no block moved for that long,
    // however long it runs as a whole. A socket without a deadline (an
    // open-ended exchange, or none started) is left without one.
    static void ExtendExchange(SOCKET s);
    // How long a wait on the socket may still take (at least 1 ms).
    static int RemainingWait(SOCKET s);

    // From now on, bytes sent on the socket count as moved only once the
    // peer has taken them, not when the socket's buffer takes them: each
    // blockBytes the peer takes push the exchange deadline out, as
    // ExtendExchange does with the Exchange Timeout as it stands now, and so
    // does its taking the last of them, which starts the wait for its
    // answer. The waits on the socket (for room to send, for the answer)
    // look at the send queue while it drains. For the upload of a file's
    // bytes.
    static void FollowSendQueue(SOCKET s, int blockBytes);
    // The last byte of a followed upload has been handed to the socket.
    // Once the peer's side has taken all of it, the answer is waited for
    // the upload's Exchange Timeout plus the time since FollowSendQueue:
    // what took the bytes may be a relay (a tunnel, a proxy) still passing
    // them on at the pace of the slower hops behind it. No single wait
    // outlasts the receive time-out all the same.
    static void FollowedSendEnds(SOCKET s);

    // Why the last wait of this thread failed, so a message can say whether
    // the server could not be reached or did not answer, and on which port.
    // A connect says more where it can: the name that was not found, the
    // name server that did not answer, the connection the computer refused.
    enum class Failure
    {
        None,
        Unreachable,
        TimedOut,
        Cancelled,
        NameNotFound,
        Refused,
        // The name server gave no answer on the name in time, or could not
        // be asked: whether the computer exists is not known.
        NameServerSilent
    };
    struct ExchangeFailure
    {
        Failure kind = Failure::None;
        quint16 port = 0;
        // TimedOut only: how long the exchange had waited when it gave up,
        // since it last moved on (it began, a block of a file moved, the
        // last of an upload was taken), or since the single wait began
        // where that wait's own bound ended it.
        qint64 waitedMs = 0;
    };
    static ExchangeFailure LastExchangeFailure();
    static void ClearExchangeFailure();
    // Makes a failure met on another thread this thread's own, for a request
    // made there on this thread's behalf.
    static void SetLastExchangeFailure(ExchangeFailure failure);

    // A name server silent for as long as the connections give a connect is
    // taken for down.
    static constexpr int kNameLookupTimeoutMs = 5000;
    // A dotted address at once, else the first IPv4 address of the host
    // name. The name server is asked on a worker thread, and this thread
    // waits for its answer as a connect waits (the thread's waiter or hook,
    // their Cancel) for at most timeoutMs from when the name was first
    // asked: a name server that keeps silent holds no window. A name still
    // being asked for another lookup is not asked again; its answer is
    // waited for. None with the address; NameNotFound when there is no
    // such name (or no IPv4 address for it), NameServerSilent when the
    // name server did not answer in time or could not be asked, Cancelled
    // when the wait was given up. The thread's failure is left as it was:
    // the caller knows the port to note it with.
    static Failure LookUpIPv4(const QString& host, quint32* addressNetworkOrder,
                              int timeoutMs = kNameLookupTimeoutMs);
    // What the lookup's worker asks, given the name in UTF-8: the system's
    // name service unless a test puts its own in place. 0 with the address,
    // else the getaddrinfo error (EAI_...). It may run long after every
    // lookup waiting for it has given up. Null puts the name service back;
    // returns the one it replaced.
    using NameService = int (*)(const QByteArray& name, quint32* addressNetworkOrder);
    static NameService SetNameService(NameService service);

    // What a thread's waits answer to while no scope of the thread is alive:
    // the window's thread keeps every request it makes behind its waiting
    // window this way, in one place rather than at each caller.
    class WaitHook
    {
    public:
        virtual ~WaitHook() = default;
        // True while the thread's requests are given up: each fails at once
        // (ECANCELED) and no new connection is made.
        virtual bool Abandoned() = 0;
        // A wait is about to block; WaitEnds follows whatever the outcome.
        virtual void WaitBegins() = 0;
        // About every 50 ms while the thread waits or moves bytes, between
        // WaitBegins and WaitEnds; true gives the wait up.
        virtual bool Poll() = 0;
        virtual void WaitEnds() = 0;
    };
    // For the calling thread only; null removes it. The hook must outlive
    // the thread's waits.
    static void SetThreadWaitHook(WaitHook* hook);
    static WaitHook* ThreadWaitHook();

    // How many sends and receives of the calling thread have moved bytes:
    // a waiter tells by it whether the peer took or gave anything since its
    // last call, and so how long the peer has been silent.
    static quint64 ThreadTransfers();
    // While a scope is alive, the exchanges its thread starts wait for their
    // answer for as long as the connection lives: no exchange deadline and
    // no receive time-out bound them, and keep-alive probes watch the
    // connection, so a peer whose computer is gone still ends the wait. For
    // the server's long operations, which answer only once their work is
    // done; a waiter scope's Cancel ends such a wait as any other.
    class OpenEndedScope
    {
    public:
        OpenEndedScope();
        ~OpenEndedScope();
        OpenEndedScope(const OpenEndedScope&) = delete;
        OpenEndedScope& operator=(const OpenEndedScope&) = delete;
    };
    // Whether the calling thread's exchanges are open-ended now.
    static bool IsOpenEnded();

    // A pause between two attempts that waits as a receive would: the
    // thread's windows keep painting. False when the wait was given up.
    static bool Pause(int milliseconds);

    // While a scope is alive its waiter is called about every 50 ms by the
    // waits, sends and receives of the thread that made it, however fast the
    // bytes move, so that thread's windows keep painting. A waiter that
    // answers true abandons the wait (ECANCELED), and every later wait of the
    // scope at once: the user cancelled the request.
    using Waiter = std::function<bool()>;
    class WaiterScope
    {
    public:
        explicit WaiterScope(Waiter waiter);
        ~WaiterScope();
        WaiterScope(const WaiterScope&) = delete;
        WaiterScope& operator=(const WaiterScope&) = delete;

        bool Cancelled() const { return m_cancelled; }
        // Asks the waiter now; true once it has cancelled.
        bool Poll();

    private:
        Waiter m_waiter;
        WaiterScope* m_outer;
        bool m_cancelled = false;
        bool m_inWaiter = false;
    };
};
