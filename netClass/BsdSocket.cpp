/*
 * Owns one IPv4 socket descriptor, m_fd, where -1 means none, and wraps the system calls the data
 * path and command channel make on it. Moving or closing leaves the source at -1, so each
 * descriptor is closed by exactly one object. A failed call goes through fail(), which reads errno
 * and must run before anything else can change it. Stream sends and receives retry on EINTR, and
 * connectTo makes the socket non-blocking only while it connects. The atomic resendCapRefused flag
 * is shared by every socket in the process.
 */
#include "BsdSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

sockaddr_in toSockaddr(const Ipv4Endpoint &e)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

// The inverse of toSockaddr, giving host byte order back for address and port.
Ipv4Endpoint fromSockaddr(const sockaddr_in &a)
{
    return Ipv4Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// One flag for the whole process, read by every setMaxResendInterval call; atomic because a test
// may flip it while other threads set up streams.
std::atomic<bool> resendCapRefused{false};

// Splits milliseconds into seconds and microseconds, so 2500 becomes tv_sec 2 and tv_usec 500000;
// 0 means no time-out, so the call waits for ever.
bool setTimeout(int fd, int option, int milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

} // namespace

QString Ipv4Endpoint::addressText() const
{
    // Highest byte first: 0xC0A8010A reads as 192.168.1.10.
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xff)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

// inet_pton returns 1 only for a valid dotted quad; surrounding whitespace is trimmed first, and
// *address is left untouched on failure.
bool Ipv4Endpoint::parseAddress(const QString &text, quint32 *address)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &a) != 1)
        return false;
    *address = ntohl(a.s_addr);
    return true;
}

BsdSocket::~BsdSocket()
{
    close();
}

// The moved-from object keeps -1, so its destructor closes nothing.
BsdSocket::BsdSocket(BsdSocket &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

BsdSocket &BsdSocket::operator=(BsdSocket &&other) noexcept
{
    // Without this guard a self-move would close the descriptor it then keeps.
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

BsdSocket BsdSocket::udp()
{
    // SOCK_CLOEXEC keeps the descriptor from passing to programs started by exec; if socket()
    // fails, the object holds -1 and isValid() is false.
    return BsdSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
}

BsdSocket BsdSocket::tcp()
{
    return BsdSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

void BsdSocket::shutdown()
{
    // The descriptor stays open, so its number cannot be handed out again while another thread
    // still blocks on it.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void BsdSocket::close()
{
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
}

void BsdSocket::closeWithReset()
{
    if (m_fd < 0)
        return;
    // Linger on with a zero time-out makes close discard unsent data and send a reset instead of
    // the orderly end.
    const linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(m_fd);
    m_fd = -1;
}

void BsdSocket::abandon()
{
    if (m_fd < 0)
        return;
    // The abortive linger takes effect only when close() runs later; the descriptor stays owned
    // here until then.
    const linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::shutdown(m_fd, SHUT_RDWR);
}

bool BsdSocket::setReceiveTimestamps(bool on)
{
    const int v = on ? 1 : 0;
    // Turns on SCM_TIMESTAMPNS control messages, which the three-argument receive reads.
    return ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &v, sizeof v) == 0;
}

bool BsdSocket::setReceiveTimeout(int milliseconds)
{
    return setTimeout(m_fd, SO_RCVTIMEO, milliseconds);
}

bool BsdSocket::setSendTimeout(int milliseconds)
{
    return setTimeout(m_fd, SO_SNDTIMEO, milliseconds);
}

int BsdSocket::receiveTimeout() const
{
    timeval tv{};
    socklen_t len = sizeof tv;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) != 0)
        return -1;
    // Reverses setTimeout: tv_sec 2 with tv_usec 500000 gives 2500, and 0 means no time-out is
    // set.
    return int(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

// Example: asking for 65536 bytes, the kernel reports 131072 and 65536 is returned; a request
// above the system limit comes back smaller.
int BsdSocket::setReceiveBuffer(int bytes)
{
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0)
        return -1;
    int granted = 0;
    socklen_t len = sizeof granted;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0)
        return -1;
    return granted / 2; // the kernel doubles the value for its bookkeeping
}

bool BsdSocket::setKeepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    const int on = 1;
    // The chain stops at the first failing option, leaving errno from that call; any options set
    // before it stay set.
    return ::setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0
           && ::setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0
           && ::setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds,
                           sizeof intervalSeconds)
                  == 0
           && ::setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

bool BsdSocket::rearmKeepAlive(int idleSeconds)
{
    // Sets only the idle time; interval and probe count keep their earlier values.
    return ::setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0;
}

bool BsdSocket::setUserTimeout(int milliseconds)
{
    // TCP_USER_TIMEOUT takes an unsigned value; 0 leaves the choice to the kernel.
    const unsigned int ms = unsigned(milliseconds);
    return ::setsockopt(m_fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms) == 0;
}

bool BsdSocket::setMaxResendInterval(int milliseconds)
{
    // Newer than the C library's headers here.
#ifndef TCP_RTO_MAX_MS
    constexpr int TCP_RTO_MAX_MS = 44;
#endif
    // When refused, returns as a kernel without the option would: no setsockopt call, errno
    // ENOPROTOOPT.
    if (resendCapRefused.load()) {
        errno = ENOPROTOOPT;
        return false;
    }
    return ::setsockopt(m_fd, IPPROTO_TCP, TCP_RTO_MAX_MS, &milliseconds, sizeof milliseconds) == 0;
}

void BsdSocket::refuseResendCap(bool refuse)
{
    resendCapRefused.store(refuse);
}

bool BsdSocket::tcpState(LinkHealth::TcpState *out) const
{
    tcp_info info{};
    socklen_t len = sizeof info;
    // Also false with no socket at all, so callers need not check isValid() first.
    if (m_fd < 0 || ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0)
        return false;
    out->established = info.tcpi_state == TCP_ESTABLISHED;
    out->probes = info.tcpi_probes;
    out->backoff = info.tcpi_backoff;
    out->unacked = info.tcpi_unacked;
    out->lastAckMs = info.tcpi_last_ack_recv;
    out->lastDataMs = info.tcpi_last_data_recv;
    int notSent = 0;
    // SIOCOUTQNSD counts bytes queued but not yet sent; a failed ioctl or a non-positive count
    // gives 0.
    out->notSentBytes =
        ::ioctl(m_fd, SIOCOUTQNSD, &notSent) == 0 && notSent > 0 ? quint32(notSent) : 0;
    return true;
}

bool BsdSocket::setBroadcast(bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

bool BsdSocket::setReuseAddress(bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0;
}

bool BsdSocket::setNonBlocking(bool on)
{
    // Reads the flags first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(m_fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(m_fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

bool BsdSocket::bind(const Ipv4Endpoint &local, int *error)
{
    const sockaddr_in a = toSockaddr(local);
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

bool BsdSocket::localEndpoint(Ipv4Endpoint *out) const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return false;
    *out = fromSockaddr(a);
    return true;
}

bool BsdSocket::peerEndpoint(Ipv4Endpoint *out) const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return false;
    *out = fromSockaddr(a);
    return true;
}

// EAGAIN or EWOULDBLOCK, as an expired receive or send time-out reports, maps to Timeout;
// everything else maps to Error.
BsdSocket::Result BsdSocket::fail() const
{
    Result r;
    r.error = errno;
    r.status = isTimeoutError(r.error) ? Status::Timeout : Status::Error;
    return r;
}

BsdSocket::Result BsdSocket::sendTo(const void *data, std::size_t length, const Ipv4Endpoint &to)
{
    const sockaddr_in a = toSockaddr(to);
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE result instead of SIGPIPE.
    const ssize_t n = ::sendto(m_fd, data, length, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&a), sizeof a);
    if (n < 0)
        return fail();
    return Result{Status::Ok, n, 0};
}

BsdSocket::Result BsdSocket::receiveFrom(void *buffer, std::size_t length, Ipv4Endpoint *from)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_TRUNC makes recvfrom report the datagram's real length, so an oversized one is seen.
    const ssize_t n =
        ::recvfrom(m_fd, buffer, length, MSG_TRUNC, reinterpret_cast<sockaddr *>(&a), &len);
    if (n < 0)
        return fail();
    if (from)
        *from = fromSockaddr(a);
    // With MSG_TRUNC, n beyond length means the rest was discarded: a 2000-byte datagram into 1500
    // bytes gives Truncated with bytes 2000, and *from is filled in even then.
    if (std::size_t(n) > length)
        return Result{Status::Truncated, n, 0};
    return Result{Status::Ok, n, 0};
}

BsdSocket::Result BsdSocket::send(const void *data, std::size_t length)
{
    const char *p = static_cast<const char *>(data);
    std::size_t done = 0;
    // A stream send may take only part of the data, so the loop runs until all of it is taken;
    // sending 10000 bytes where 6000 go before a time-out gives Timeout with bytes 6000.
    while (done < length) {
        const ssize_t n = ::send(m_fd, p + done, length - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Result r = fail();
            r.bytes = qint64(done);
            return r;
        }
        done += std::size_t(n);
    }
    return Result{Status::Ok, qint64(done), 0};
}

BsdSocket::Result BsdSocket::receive(void *buffer, std::size_t length)
{
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, length, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return fail();
    // Zero bytes on a non-empty buffer means the peer closed; a zero-length request returns Ok
    // with 0.
    if (n == 0 && length > 0)
        return Result{Status::Closed, 0, 0};
    return Result{Status::Ok, n, 0};
}

BsdSocket::Result BsdSocket::receive(void *buffer, std::size_t length, qint64 *arrivedNs)
{
    iovec part{buffer, length};
    // Room for exactly one timespec control message, aligned as cmsghdr needs.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(m_fd, &header, 0);
    } while (n < 0 && errno == EINTR);
    *arrivedNs = 0;
    if (n < 0)
        return fail();
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        // Converts to nanoseconds, so 1 s and 5 ns gives 1000000005; if several timestamp messages
        // came, the last one wins.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at{};
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            *arrivedNs = qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
        }
    }
    if (n == 0 && length > 0)
        return Result{Status::Closed, 0, 0};
    return Result{Status::Ok, n, 0};
}

BsdSocket::Result BsdSocket::connectTo(const Ipv4Endpoint &peer, int timeoutMilliseconds)
{
    // Non-blocking, connect returns EINPROGRESS at once and poll applies the time-out instead of
    // the system's own wait.
    if (!setNonBlocking(true))
        return fail();
    const sockaddr_in a = toSockaddr(peer);
    Result r{Status::Ok, 0, 0};
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            r = fail();
            // Forced to Error even if errno maps to Timeout, so only an expired poll reports
            // Timeout.
            r.status = Status::Error;
        } else {
            pollfd p{m_fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&p, 1, timeoutMilliseconds);
            } while (ready < 0 && errno == EINTR);
            // Poll returning 0 means the time-out passed; the result carries ETIMEDOUT.
            if (ready == 0) {
                r = Result{Status::Timeout, 0, ETIMEDOUT};
            } else if (ready < 0) {
                r = fail();
                r.status = Status::Error;
            } else {
                // Writability only says the attempt has finished; SO_ERROR tells whether it
                // failed, for instance with ECONNREFUSED.
                int soError = 0;
                socklen_t len = sizeof soError;
                ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                if (soError != 0)
                    r = Result{Status::Error, 0, soError};
            }
        }
    }
    // Runs on every path, failures included; its own result is ignored.
    setNonBlocking(false);
    return r;
}

bool BsdSocket::listen(int backlog)
{
    return ::listen(m_fd, backlog) == 0;
}

BsdSocket BsdSocket::accept(Ipv4Endpoint *peer)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int fd;
    do {
        // accept4 sets close-on-exec on the new descriptor in the same call; if it fails for a
        // reason other than EINTR, fd is -1 and the returned socket is invalid.
        fd = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&a), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && peer)
        *peer = fromSockaddr(a);
    return BsdSocket(fd);
}

bool BsdSocket::waitReadable(int timeoutMilliseconds) const
{
    pollfd p{m_fd, POLLIN, 0};
    int ready;
    do {
        // A time-out of -1 waits for ever and 0 returns at once, as poll defines; EINTR restarts
        // the full wait.
        ready = ::poll(&p, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool BsdSocket::isTimeoutError(int error)
{
    // On some systems EAGAIN and EWOULDBLOCK are the same value, so both are tested.
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool BsdSocket::isConnectionEndError(int error)
{
    switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
        return true;
    default:
        return false;
    }
}
