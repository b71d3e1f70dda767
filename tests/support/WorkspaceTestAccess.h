#pragma once

#include "database/DatabaseService.h"
#include "viewmodel/AppViewModel.h"

// Tests and benchmarks set their files up, and hold the worker busy, through a workspace's own
// service, which only the screen models reach otherwise.
struct WorkspaceTestAccess {
    static DatabaseService &db(AppViewModel &workspace) { return WorkspaceContext(workspace).db(); }
};

inline DatabaseService &serviceOf(AppViewModel &workspace)
{
    return WorkspaceTestAccess::db(workspace);
}
