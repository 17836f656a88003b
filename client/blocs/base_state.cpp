#include "blocs/base_state.h"
