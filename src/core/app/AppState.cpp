#include "app/AppState.h"

AppState &appState()
{
    static AppState state;
    return state;
}
