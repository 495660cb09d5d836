/* LD_PRELOAD library for kernels without SCTP: SCTP sockets become TCP streams.
 *
 * Every element on both ends of a link must load it. Message boundaries come back
 * from the xUA common header (its length field); one stream, one peer address,
 * no notifications. Only the calls the network elements make are covered. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sctp.h>

#define XUA_HDR_LEN 8
#define XUA_MAX_LEN 65536
#define XUA_CLASS_TRANSFER 1
#define PPID_M3UA 3
#define SEND_TRIES 5

#define REAL(name) \
	static __typeof__(name) *real_##name; \
	if (!real_##name) real_##name = (__typeof__(name) *)dlsym(RTLD_NEXT, #name)

int socket(int domain, int type, int protocol)
{
	REAL(socket);
	if (protocol != IPPROTO_SCTP || (domain != AF_INET && domain != AF_INET6))
		return real_socket(domain, type, protocol);
	int fd = real_socket(domain, SOCK_STREAM | (type & (SOCK_NONBLOCK | SOCK_CLOEXEC)), IPPROTO_TCP);
	if (fd >= 0) {
		int one = 1;
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
	}
	return fd;
}

int setsockopt(int fd, int level, int optname, const void *optval, socklen_t optlen)
{
	REAL(setsockopt);
	if (level == IPPROTO_SCTP)
		return 0;
	return real_setsockopt(fd, level, optname, optval, optlen);
}

int getsockopt(int fd, int level, int optname, void *optval, socklen_t *optlen)
{
	REAL(getsockopt);
	if (level == IPPROTO_SCTP) {
		if (optval && optlen)
			memset(optval, 0, *optlen);
		return 0;
	}
	return real_getsockopt(fd, level, optname, optval, optlen);
}

static socklen_t addr_len(const struct sockaddr *sa)
{
	return sa->sa_family == AF_INET6 ? sizeof(struct sockaddr_in6) : sizeof(struct sockaddr_in);
}

/* Binds the first address; removing addresses is a no-op. */
int sctp_bindx(int sd, struct sockaddr *addrs, int addrcnt, int flags)
{
	if (!addrs || addrcnt < 1) {
		errno = EINVAL;
		return -1;
	}
	if (flags != SCTP_BINDX_ADD_ADDR)
		return 0;
	return bind(sd, addrs, addr_len(addrs));
}

/* Connects to the first address. */
int sctp_connectx(int sd, struct sockaddr *addrs, int addrcnt, sctp_assoc_t *id)
{
	if (!addrs || addrcnt < 1) {
		errno = EINVAL;
		return -1;
	}
	if (id)
		*id = 1;
	return connect(sd, addrs, addr_len(addrs));
}

static int is_blocking(int s)
{
	int fl = fcntl(s, F_GETFL);
	return fl >= 0 && !(fl & O_NONBLOCK);
}

static void discard(int s, uint32_t n)
{
	char sink[512];
	while (n > 0) {
		ssize_t r = recv(s, sink, n < sizeof(sink) ? n : sizeof(sink), 0);
		if (r <= 0)
			return;
		n -= (uint32_t)r;
	}
}

/* Returns one whole xUA message, or -1 with EAGAIN until all of it has arrived.
 * A message longer than the caller's buffer is dropped with EMSGSIZE; a length
 * field outside the xUA limits fails with EPROTO. */
int sctp_recvmsg(int s, void *msg, size_t len, struct sockaddr *from, socklen_t *fromlen,
		 struct sctp_sndrcvinfo *sinfo, int *msg_flags)
{
	uint8_t hdr[XUA_HDR_LEN];
	int wait = is_blocking(s) ? MSG_WAITALL : 0;
	ssize_t r = recv(s, hdr, sizeof(hdr), MSG_PEEK | wait);
	if (r <= 0)
		return (int)r;
	if (r < XUA_HDR_LEN) {
		errno = EAGAIN;
		return -1;
	}
	uint32_t mlen = (uint32_t)hdr[4] << 24 | (uint32_t)hdr[5] << 16 | (uint32_t)hdr[6] << 8 | hdr[7];
	if (mlen < XUA_HDR_LEN || mlen > XUA_MAX_LEN) {
		errno = EPROTO;
		return -1;
	}
	if (!wait) {
		int avail = 0;
		if (ioctl(s, FIONREAD, &avail) < 0)
			return -1;
		if (avail < 0 || (uint32_t)avail < mlen) {
			errno = EAGAIN;
			return -1;
		}
	}
	if (mlen > len) {
		discard(s, mlen);
		errno = EMSGSIZE;
		return -1;
	}
	r = recv(s, msg, mlen, wait);
	if (r != (ssize_t)mlen) {
		errno = EPROTO;
		return -1;
	}
	if (sinfo) {
		memset(sinfo, 0, sizeof(*sinfo));
		sinfo->sinfo_ppid = htonl(PPID_M3UA);
		sinfo->sinfo_stream = hdr[2] == XUA_CLASS_TRANSFER ? 1 : 0;
	}
	if (msg_flags)
		*msg_flags = MSG_EOR;
	if (from && fromlen)
		getpeername(s, from, fromlen);
	return (int)mlen;
}

/* Sends the whole message or fails; a peer that stops reading fails it after a few seconds. */
int sctp_send(int s, const void *msg, size_t len, const struct sctp_sndrcvinfo *sinfo, int flags)
{
	(void)sinfo;
	(void)flags;
	size_t off = 0;
	int tries = 0;
	while (off < len) {
		ssize_t r = send(s, (const char *)msg + off, len - off, MSG_NOSIGNAL);
		if (r >= 0) {
			off += (size_t)r;
			continue;
		}
		if ((errno != EAGAIN && errno != EINTR) || ++tries > SEND_TRIES)
			return -1;
		struct pollfd p = { .fd = s, .events = POLLOUT };
		poll(&p, 1, 1000);
	}
	return (int)len;
}

int sctp_sendmsg(int s, const void *msg, size_t len, struct sockaddr *to, socklen_t tolen, uint32_t ppid,
		 uint32_t flags, uint16_t stream_no, uint32_t timetolive, uint32_t context)
{
	(void)to;
	(void)tolen;
	(void)ppid;
	(void)flags;
	(void)stream_no;
	(void)timetolive;
	(void)context;
	return sctp_send(s, msg, len, NULL, 0);
}
