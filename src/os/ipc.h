// Line channels to another process over a local stream socket (the editor's
// live-preview link). A channel variable owns its channel; every I/O failure
// closes the channel and sets the variable to nullptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct IPCChannel;

// ---- Opening ----------------------------------------------------------------
// A channel name is the path of a Unix-domain stream socket (at most 107 bytes).
// Opening into a variable that still holds a channel first closes that one
// (logged as "forgot to close").

// Connects to the socket at name. False (logged, variable left null) when
// nothing listens there.
bool CHANNEL_OPEN_CLIENT(IPCChannel*& channel, const std::string& name);
// Creates a socket at name that one client may connect to (owner-only
// permissions); the socket file is removed again when the channel is deleted.
// An existing file at name is never replaced: the open fails. A client that
// connects is taken by CHANNEL_WAIT_FOR_CLIENT_CONNECTION or by the first
// read or write; until then reads find nothing and writes fail.
bool CHANNEL_OPEN_SERVER(IPCChannel*& channel, const std::string& name);
// Waits up to wait_ms (negative: without limit) for a client of a server end.
// True at once when one is connected already. False for a null channel or a
// client end, on time-out and on failure (all logged except the null channel).
bool CHANNEL_WAIT_FOR_CLIENT_CONNECTION(IPCChannel*& channel, int32_t wait_ms);

// A channel over fd, one end of a connected Unix-domain stream socket; the
// channel owns fd. nullptr for a negative fd.
IPCChannel* channel_from_fd(int fd);

// ---- Lines ------------------------------------------------------------------
// Nothing here waits for the other end. What the socket can't take at once
// waits in the channel, in order, and goes out with later writes and reads
// (CHANNEL_FLUSH). A peer that takes none of it for kChannelStallSeconds, or
// leaves more than kChannelMaxWaitingBytes waiting, counts as gone: the
// channel is closed (logged) as after a failed write.

inline constexpr double kChannelStallSeconds = 5.0;
inline constexpr size_t kChannelMaxWaitingBytes = size_t{4} << 20;
// How long a close waits for the peer to take what still waits (ms).
inline constexpr int64_t kChannelCloseDrainMs = 1000;

// Writes text, or queues what the socket doesn't take now. False for a null
// channel (nothing logged), or when the write fails or the peer counts as
// gone: then the channel is logged, closed and the variable nulled.
bool CHANNEL_WRITE(IPCChannel*& channel, std::string_view text);
// CHANNEL_WRITE of text followed by one LF, as a single write.
bool CHANNEL_WRITE_LINE(IPCChannel*& channel, std::string_view text);
// Hands the socket what it takes now of the bytes that wait. False for a null
// channel, or when it failed or the peer counts as gone (closed as above).
bool CHANNEL_FLUSH(IPCChannel*& channel);
// Bytes written and not yet taken by the socket; 0 for a null channel.
size_t channel_waiting_bytes(const IPCChannel* channel);
// 1 when a whole line (its LF dropped, a CR before it kept) was read into line;
// 0 when no whole line has come or the channel failed (then closed and
// nulled). Never waits: the bytes of a line that has begun stay in the channel
// until its end comes. A line of more than 1 MiB comes as several. Flushes
// first.
int CHANNEL_INPUT_LINE(IPCChannel*& channel, std::string& line);
// Waits up to timeout_ms for a line beginning with prefix, logging and
// dropping other lines. False when the channel closes or time runs out.
bool CHANNEL_WAIT_FOR_MSG(IPCChannel*& channel, const std::string& prefix, std::string& line,
                          int32_t timeout_ms);

// The user id of the process at the other end of a connected channel, as
// the system recorded it when the connection was made (SO_PEERCRED). False
// for a null channel, a server end without its client, or a failed query.
bool channel_peer_uid(const IPCChannel* channel, uint32_t& uid);

// ---- Closing ----------------------------------------------------------------

// Closes and frees the channel; the variable becomes nullptr.
void CHANNEL_CLOSE(IPCChannel*& channel);
// Closes the channel's sockets, removes a server's socket file and frees the
// record; ignores nullptr. Holders use CHANNEL_CLOSE, which also nulls their variable.
void CHANNEL_DELETE(IPCChannel* channel);

// A buffered read stream over fd (binary, no newline translation) that owns
// fd from then on. nullptr (logged as description + ": _fdopen failed") when
// no stream can be made; fd is closed then.
std::FILE* FILE_HANDLE_TO_READABLE_FILE(int fd, const std::string& description);
