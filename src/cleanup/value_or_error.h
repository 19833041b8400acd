// Forwards to the shared ValueOrError of the model (kept so existing includes keep working).
#pragma once

#include "model/value_or_error.h"
