#pragma once

// The two ways a view-model property is written, shared by the workspace and its screen models.
// `assign` notifies only when the value changed; `assignAlways` notifies on every write, for the
// properties whose types have no equality or whose listeners must hear every write.
namespace PropertyWrite {

template <typename T, typename Owner>
void assign(Owner *owner, T &field, const T &value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = value;
    (owner->*changed)();
}

template <typename T, typename Owner>
void assignAlways(Owner *owner, T &field, const T &value, void (Owner::*changed)())
{
    field = value;
    (owner->*changed)();
}

} // namespace PropertyWrite
