#include "convert/Decryption.h"
