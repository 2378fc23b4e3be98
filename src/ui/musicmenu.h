// The modal screen of the music backend's settings menu (a MODULARMENU over
// its rows, edited with the value grabbers), installed into music_sdl_hooks.
#pragma once

class MODPLUGSETTINGSMENU;

void RUN_MODPLUG_SETTINGS_MENU(MODPLUGSETTINGSMENU& menu);
