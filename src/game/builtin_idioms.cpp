// Placeholder rows until the table is written.
#include "builtin_idioms.h"

const BuiltinIdiomRow kBuiltinIdioms[170] = {};
