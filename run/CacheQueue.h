// Which packages' files go into the installation cache, and when: one
// package at a time is with the extraction thread, each package is written
// at most once in the life of the setup (a package whose caching failed may
// be asked for again by a later run), and nothing is sent again while the
// Windows Installer may be reading it.
#pragma once

#include <deque>
#include <map>

class CCacheQueue
{
public:
    enum State
    {
        NotAsked,
        Waiting, // asked for, not yet with the extraction thread
        Sent,    // with the extraction thread
        Cached,
        Failed,
    };

    // Asks for a package behind those already waiting. A package that is
    // waiting, sent or cached is not asked for twice.
    void Ask(const void* package);
    // The next package for the extraction thread, now marked as sent; null
    // while one is still there or none is waiting.
    const void* Next();
    // The extraction thread's answer for the package it had.
    void Answered(const void* package, bool cached);

    State StateOf(const void* package) const;
    bool IsBusy() const { return m_sent != nullptr; }

private:
    std::map<const void*, State> m_states;
    std::deque<const void*> m_waiting;
    const void* m_sent = nullptr;
};
