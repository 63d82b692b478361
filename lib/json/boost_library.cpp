// The compiled half of Boost.JSON. Only its containers are used; the linker drops the rest.

#include <boost/json/src.hpp>
