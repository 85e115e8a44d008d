// Terminal key sequences decoded into DOS key codes. (To be written with the
// help viewer.)
#pragma once
