#pragma once
// libqzip: the transport under the protocol library. One TCP connection per
// IpHandle carrying request/reply frames, and UDP datagrams for discovery.
#include <stdint.h>

#include "qz_export.h"

typedef void* IpHandle;
typedef void* UdpHandle;

QZ_EXTERN_C_BEGIN

// A handle comes back even when the connect failed; qz_ip_getlasterror tells.
QZ_EXPORT IpHandle qz_ip_open(const char* host, uint16_t port);
// State of the latest connect: 0 = connected; otherwise a negative error of the layer: -1 no handle,
// -2 host not resolved, -3 no socket, -4 refused, -5 connect timed out,
// -6 not connected, -7 memory ran out. No call lets an exception out: memory
// running out is that call's failure (a null handle, 0, or -7). A thread
// cancelled while it waits in a call (connect, exchange, receive) unwinds
// through it as a cancelled thread should; an exchange cut short that way
// leaves its connection to be made afresh, as a timeout does.
QZ_EXPORT int32_t qz_ip_getlasterror(IpHandle handle);
// Size of the reply buffer a caller should provide (largest legal single-frame read).
QZ_EXPORT uint32_t qz_ip_getbuffersize(IpHandle handle);
// Sends the whole request and receives one reply frame into the buffer.
// Returns the bytes received, 0 for none. timeout in milliseconds for the
// whole exchange, a reconnect included; 0xFFFFFFFF (and 0) mean the layer's
// default of 2000 ms. A refused reconnect fails at once.
// A reply that does not fit the buffer is not read and counts as none. After
// a timeout or a broken reply the next exchange runs on a new connection, so
// a late reply never answers a later request.
QZ_EXPORT uint32_t qz_ip_sendrecv(IpHandle handle, const void* request, uint32_t requestLength, void* reply,
                                  uint32_t replySize, uint32_t timeout);
QZ_EXPORT int32_t qz_ip_close(IpHandle handle);

QZ_EXPORT UdpHandle qz_udp_open(uint16_t port);
QZ_EXPORT int32_t qz_udp_getlasterror(UdpHandle handle);
QZ_EXPORT int32_t qz_udp_sendto(UdpHandle handle, const char* host, uint16_t port, const void* data, uint32_t length);
// Waits briefly, then drains every queued datagram into the buffer, each
// ending in one LF. Returns the byte count, 0 for none.
QZ_EXPORT int32_t qz_udp_recv(UdpHandle handle, void* buffer, uint32_t size);
QZ_EXPORT int32_t qz_udp_close(UdpHandle handle);

QZ_EXTERN_C_END
