#pragma once

#include "database/RemoteSQLiteSession.h"
#include "support/SshServer.h"

#include <QString>

#include <gtest/gtest.h>

// Tests against a real sshd on 127.0.0.1: the server is started once per suite (making its keys
// is the slow part) and every test's ssh client is pointed at it, so files of the test's own
// temporary folder are opened "remotely" through the helper program. `Base` is the local
// fixture, so a local suite gains a remote twin by deriving from SshServerSuite<itself>.
template <typename Base>
class SshServerSuite : public Base {
protected:
    static void SetUpTestSuite()
    {
        s_server = new SshServer;
        s_startError = new QString(s_server->start());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_startError;
        s_server = nullptr;
        s_startError = nullptr;
    }
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(s_startError->isEmpty()) << s_startError->toStdString();
        RemoteSQLiteSession::setLaunchOverridesForTesting({{}, s_server->clientOptions()});
    }
    void TearDown() override
    {
        RemoteSQLiteSession::setLaunchOverridesForTesting({});
        Base::TearDown();
    }

    static inline SshServer *s_server = nullptr;
    static inline QString *s_startError = nullptr;
};
