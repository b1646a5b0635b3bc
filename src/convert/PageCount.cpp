#include "convert/PageCount.h"
