// Placeholder until the identity screens land.
export default function TermsOfServicePage() {
  return <div data-testid="TermsOfServicePage" />;
}
