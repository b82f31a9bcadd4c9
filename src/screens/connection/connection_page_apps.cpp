// The app pages opened over the connection page.

#include "screens/connection/connection_page_state.h"

namespace vesk {

bool ConnectionPageState::openApp(const QString& name)
{
    if (!_viewModel || !_viewModel->connected()) {
        return false;
    }
    return _appNavigator.open(name, _viewModel->session(), _appDrafts, _viewModel->clock());
}

} // namespace vesk
