// What a render failure shows in place of a blank window: a short message and the way back to the Boathouse.
// The failure goes to the console; "Retour au Boathouse" draws the children again on the boathouse page.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { mergeClassNames } from '@/model/class-names';
import { Button } from '@/shell/ui/button';

interface ErrorBoundaryProps {
  children: ReactNode;
  /** Shows the boathouse page; called before the children are drawn again. */
  backToBoathouse: () => void;
  className?: string;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('Render failure:', error, info.componentStack);
  }

  private back = () => {
    this.props.backToBoathouse();
    this.setState({ failed: false });
  };

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div
        role="alert"
        className={mergeClassNames('flex h-full flex-col items-center justify-center gap-4 bg-white p-4', this.props.className)}
      >
        <p className="font-medium">Une erreur est survenue : cet écran n&apos;a pas pu s&apos;afficher.</p>
        <Button type="button" onClick={this.back}>
          Retour au Boathouse
        </Button>
      </div>
    );
  }
}
