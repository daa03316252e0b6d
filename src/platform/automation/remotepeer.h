#pragma once
// The other end of a connected local socket, as the kernel reports it.
#include <QtGlobal>

namespace ax {

// True when the process at the other end runs as this process's user.
bool PeerIsThisUser(qintptr socketDescriptor);

} // namespace ax
