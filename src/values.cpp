#include "customfieldsadaptor.h"
