// The process-wide registry of custom-button kinds, which every cool toolbar
// takes its hosted windows from and whose block the saved state carries: the
// descriptors by key (command id), and the keys in the order of registration,
// whose positions name the kinds.
#pragma once

#include "oxctl/toolbar/OXCoolToolBar.h"

#include <map>
#include <vector>

std::map<int, OXCUSTOMBUTTONDESCRIPTOR>& OXCustomButtonRegistry();
std::vector<int>& OXCustomButtonRegistryIds();
