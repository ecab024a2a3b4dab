// The installed platform seams: none unless a test back end installs itself.
#include "platform/seams.h"

PlatformSeams *platform_seams = nullptr;
