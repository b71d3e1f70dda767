#pragma once

#include <atomic>
#include <functional>

// Names one job submitted to a DatabaseService, so that DatabaseService::interrupt can stop
// that job and no other, from any thread: a job that has not started is skipped, a running
// one has its statement stopped, and one that has ended is left alone. One token per job.
class InterruptToken {
public:
    InterruptToken() = default;
    InterruptToken(const InterruptToken &) = delete;
    InterruptToken &operator=(const InterruptToken &) = delete;

    // Any thread.
    bool isInterrupted() const { return m_interrupted.load(); }
    bool hasStarted() const { return m_state.load() != State::waiting; }

private:
    friend class DatabaseService;
    enum class State { waiting, running, ended };

    // Changed only under the service's interrupt mutex; read freely.
    std::atomic<State> m_state = State::waiting;
    // Also read by the engine's progress callback while the job runs.
    std::atomic<bool> m_interrupted = false;
    // Ends the future of a job that has not started; set while it waits in the queue.
    std::function<void()> m_cancelWaiting;
};
