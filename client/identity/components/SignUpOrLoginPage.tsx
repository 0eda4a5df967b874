// Placeholder until the identity screens land.
export default function SignUpOrLoginPage() {
  return <div data-testid="SignUpOrLoginPage" />;
}
