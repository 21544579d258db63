// Shared procedures of the agent exchange, used by every command.
#pragma once

#include "customfieldsadaptor.h"
