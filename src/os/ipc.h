// Line channels to another process over a local stream socket (the editor's
// live-preview link). A channel variable owns its channel; every I/O failure
// closes the channel and sets the variable to nullptr.
#pragma once

#include <string>
#include <string_view>

struct IPCChannel;

// A channel over fd, one end of a connected Unix-domain stream socket; the
// channel owns fd. nullptr for a negative fd.
IPCChannel* channel_from_fd(int fd);

// Writes all of text. False for a null channel (nothing logged) or on a failed
// write, which logs, closes the channel and nulls the variable.
bool CHANNEL_WRITE(IPCChannel*& channel, std::string_view text);
// 1 when a whole line (its LF dropped, a CR before it kept) was read into line;
// 0 when none is waiting or the channel failed (then closed and nulled). Never
// waits for a line that hasn't begun to arrive, but waits for the rest of one
// that has. A line of more than 1 MiB comes as several.
int CHANNEL_INPUT_LINE(IPCChannel*& channel, std::string& line);
// Closes and frees the channel; the variable becomes nullptr.
void CHANNEL_CLOSE(IPCChannel*& channel);
