#pragma once

#include <functional>

// The software-update machinery behind AppUpdater. It may report can-check changes on any
// thread; AppUpdater reads the current value again on the GUI thread.
class UpdateBackend {
public:
    virtual ~UpdateBackend() = default;

    virtual bool canCheckForUpdates() const = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;
    // Called by the backend whenever the value of canCheckForUpdates() may have changed.
    void setCanCheckChangedHandler(std::function<void()> handler) { m_canCheckChanged = std::move(handler); }

protected:
    void notifyCanCheckChanged() const
    {
        if (m_canCheckChanged)
            m_canCheckChanged();
    }

private:
    std::function<void()> m_canCheckChanged;
};
