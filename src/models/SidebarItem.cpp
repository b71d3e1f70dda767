// The models library needs at least one translation unit of its own.
#include "models/SidebarItem.h"
