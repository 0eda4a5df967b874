// Placeholder until the identity screens land.
export default function SignUpPage() {
  return <div data-testid="SignUpPage" />;
}
