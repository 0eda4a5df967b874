// Placeholder until the identity screens land.
export default function SignInPage() {
  return <div data-testid="SignInPage" />;
}
