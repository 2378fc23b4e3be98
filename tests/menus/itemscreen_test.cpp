#include "menus/itemscreen.h"
