// One line on stderr about a picture, once per file and kind of note however
// often the show comes back to it.
#pragma once

void SayAboutPicture(const char* path, const char* note);
