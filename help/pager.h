// The help pager. (To be written with the help viewer.)
#pragma once
