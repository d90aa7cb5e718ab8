#include "dialogs/textpage.h"
