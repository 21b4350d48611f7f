#pragma once
// How requests reach a model server of our own on this computer, and what guards them.
//
// A server listening on a Unix domain socket is addressed as "http+unix://<socket path, with
// '%', '/' and ':' percent-encoded>/<path>"; the transport connects to the socket and sends the
// request for "http://localhost/<path>". A server that could only listen on a loopback TCP port
// registers a check for that port: the transport runs it before every request to
// any address of this computer on that port and refuses the request, sending nothing, when it fails.
// Every function may be called from any thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace moxel::LocalServerRoutes {

// The base address of a server on the socket at `socket`.
std::string unixSocketBase(const std::filesystem::path& socket);

struct UnixSocketURL {
    std::string socket;  // the socket's path
    std::string url;     // the address to request over it ("http://localhost/...")
};
// The socket and the address of an "http+unix://" address; nothing for any other address or
// an encoded path that is not absolute.
std::optional<UnixSocketURL> unixSocketURL(std::string_view url);

// Registers (or replaces) the check of a loopback port; `check` answers whether the listener on
// that port is still the server we started.
void guardPort(int port, std::function<bool()> check);
// False when `url` goes to a guarded loopback port whose check fails now. The address is taken
// apart as the transport reads it (scheme, user part, host, port): any spelling of this
// computer ("localhost", "127.1", "[::1]", percent escapes, upper case) and the port as a
// number, the scheme's own when none is written. A malformed port on this computer is refused.
bool allowed(std::string_view url);

// Overwrites a string's bytes with zeros (the compiler may not drop it), then empties it.
void wipe(std::string& text);

}  // namespace moxel::LocalServerRoutes
