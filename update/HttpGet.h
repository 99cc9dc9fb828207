// One GET request through the Windows HTTP services (the system's proxy
// settings), its body handed on in pieces. Blocking: run it on a worker
// thread. Every wait for the server is bounded by the time-out.
#pragma once

#include "update/UpdateAddress.h"

#include <atomic>
#include <cstdint>
#include <functional>

enum class HttpResult
{
    Done,
    Unreachable, // no connection (no network, refused, the proxy refused)
    TimedOut,    // the server did not answer within the time-out
    Status,      // an answer other than 200 (detail: the status code)
    Redirects,   // redirections in a loop, too many, or to a refused address
    TooLarge,    // more bytes than allowed (announced or sent)
    Broken,      // the answer broke off
    Refused,     // the receiver refused the bytes
    Cancelled,
    Deadline,    // the whole transfer took longer than allowed
};

struct HttpOutcome
{
    HttpResult result = HttpResult::Broken;
    unsigned long detail = 0; // status code, or the system error
    std::uint64_t bytes = 0;
};

// Receives the body in order; false stops the transfer (Refused).
using HttpSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Asks for `address`; `timeoutMs` bounds resolving, connecting, sending and
// each wait for bytes, and no wait goes past `deadline` (a GetTickCount64
// value), so a server that sends a byte inside each time-out is cut off
// there. A body larger than `maxBytes` is refused, from its announced length
// when there is one. `cancel` is looked at between pieces.
HttpOutcome HttpGet(const UpdateAddress& address, unsigned timeoutMs, std::uint64_t deadline, std::uint64_t maxBytes,
                    const HttpSink& sink, const std::atomic<bool>& cancel);
