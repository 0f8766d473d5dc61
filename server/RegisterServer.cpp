#include "RegisterServer.h"
