#include "script/scriptdata.h"

int32_t loaded_script_count = 0;
bool definitions_3u_or_later = false;
int32_t cached_code_words = 0;
int32_t idle_code_words = 0;
int32_t script_use_counter = 0;
