// A browser context whose pages start signed in (the token set a sign-in leaves in local storage),
// with its services answered by `serve(context)` (route interception).
export async function signedInContext(browser, serve) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(() => {
    localStorage.setItem('access_token', 'bench-access-token');
    localStorage.setItem('expires_in', '3600');
    localStorage.setItem('refresh_token', 'bench-refresh-token');
    localStorage.setItem('issued_at', new Date().toString());
    localStorage.setItem('tos_valid', 'true');
  });
  await serve(context);
  return context;
}
