// Storage of the settings record.
#include "app/settings.h"

Settings settings;
